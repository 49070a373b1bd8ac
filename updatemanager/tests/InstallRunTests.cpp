#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "UpdateTestSupport.h"
#include "updatemanager/Constants.h"
#include "updatemanager/InstallThread.h"
#include "updatemanager/Installer.h"

using namespace Korvane::UpdateManager;
using namespace Korvane::UpdateManager::Testing;
namespace sfs = std::filesystem;

namespace {

// A shell-script installer: records each run's arguments, one per line, in
// "<dir>/runs" (a line "--" ends a run), then runs body.
std::string RecorderScript(const TempDir& dir, const std::string& body)
{
    return "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + dir / "runs" +
           "'; done\necho -- >> '" + dir / "runs" + "'\n" + body + "\n";
}

std::vector<std::vector<std::string>> Runs(const TempDir& dir)
{
    std::vector<std::vector<std::string>> runs(1);
    std::istringstream in(ReadBytes(dir / "runs"));
    for (std::string line; std::getline(in, line);)
    {
        if (line == "--")
            runs.emplace_back();
        else
            runs.back().push_back(line);
    }
    runs.pop_back();
    return runs;
}

bool WaitFor(const std::string& path)
{
    for (int i = 0; i < 6000 && !sfs::exists(path); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return sfs::exists(path);
}

// Every file below root with its bytes.
std::map<std::string, std::string> Snapshot(const sfs::path& root)
{
    std::map<std::string, std::string> files;
    for (const auto& e : sfs::recursive_directory_iterator(root))
        files[sfs::relative(e.path(), root).string()] = e.is_regular_file() ? ReadBytes(e.path().string()) : "<dir>";
    return files;
}

class InstallRun : public ::testing::Test
{
public:
    // A downloaded installer in the download folder, its checksum expected.
    void Downloaded(const std::string& name, const std::string& bytes)
    {
        installer.installerPath = dir.Write("downloads/" + name, bytes);
        installer.downloadFolder = dir / "downloads";
        installer.expectedChecksum = Md5Of(bytes);
        installer.status = kStatusInstallInProgress;
    }
    TempDir dir;
    LogCapture log;
    Installer installer;
};

TEST_F(InstallRun, SingleInstallerOutcomes)
{
    enum Expect { kRight, kWrong, kEmpty };
    struct Case
    {
        const char* what;
        std::string body;
        Expect checksum;
        bool silent;
        uint32_t status;
        std::vector<std::vector<std::string>> runs; // arguments after the program
        const char* errorText;                      // held by errorText ("" none)
    };
    const std::string params = "--dest=/opt/my product";
    const Case cases[] = {
        {"silent success", "exit 0", kRight, true, kStatusInstallComplete, {{"/VERYSILENT", "/NORESTART", params}}, ""},
        {"interactive success", "exit 0", kRight, false, kStatusInstallComplete, {{params}}, ""},
        {"silent fails, interactive retry without the parameters",
         "[ \"$1\" = /VERYSILENT ] && exit 4; exit 0", kRight, true, kStatusInstallComplete,
         {{"/VERYSILENT", "/NORESTART", params}, {}}, ""},
        {"both runs fail", "exit 3", kRight, true, kStatusInstallError,
         {{"/VERYSILENT", "/NORESTART", params}, {}}, "Install failed "},
        {"ended by a signal", "kill -9 $$", kRight, false, kStatusInstallError, {{params}}, "Install failed "},
        // A mismatch leaves the status to the refresh after the run.
        {"wrong checksum", "exit 0", kWrong, true, kStatusInstallInProgress, {}, "Checksum failed "},
        {"no checksum published", "exit 0", kEmpty, true, kStatusInstallComplete,
         {{"/VERYSILENT", "/NORESTART", params}}, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        TempDir runDir;
        Installer run;
        run.installerPath = runDir.Write("downloads/setup.sh", RecorderScript(runDir, c.body));
        run.downloadFolder = runDir / "downloads";
        run.expectedChecksum = c.checksum == kRight ? Md5Of(ReadBytes(run.installerPath.string()))
                               : c.checksum == kWrong ? Md5Of("other") : "";
        run.status = kStatusInstallInProgress;
        run.silent = c.silent;
        run.installerParameters = params;
        run.Install();
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(Runs(runDir), c.runs);
        EXPECT_FALSE(run.running);
        if (*c.errorText)
        {
            EXPECT_NE(run.errorText.find(c.errorText), std::string::npos) << run.errorText;
        }
        else
        {
            EXPECT_EQ(run.errorText, "");
        }
        // Made executable only once checked; a failed run keeps its file for a retry.
        const auto perms = sfs::status(run.installerPath.string()).permissions();
        EXPECT_EQ((perms & sfs::perms::owner_exec) != sfs::perms::none, c.checksum != kWrong);
        EXPECT_TRUE(sfs::exists(run.installerPath.string()));
    }
}

TEST_F(InstallRun, ConfirmedInstallerReplacedBySameSizeFileIsNotRun)
{
    const std::string good = RecorderScript(dir, "touch '" + dir / "ran" + "'");
    Downloaded("setup.sh", good);
    ASSERT_TRUE(installer.WriteConfirmFile(installer.expectedChecksum, ".sh"));
    std::string other = good;
    other.back() = ' '; // same size, other bytes
    dir.Write("downloads/setup.sh", other);
    ::chmod(installer.installerPath.c_str(), 0700);
    installer.Install();
    EXPECT_EQ(installer.status, kStatusInstallInProgress);
    EXPECT_FALSE(sfs::exists(dir / "ran"));
    EXPECT_FALSE(sfs::exists(dir / "runs"));
    EXPECT_EQ(log.CountAt("error", "Invalid checksum of installer"), 1);
}

TEST_F(InstallRun, FileOutsideTheDownloadFolderIsNotMadeExecutable)
{
    const std::string script = RecorderScript(dir, "exit 0");
    installer.installerPath = dir.Write("elsewhere/setup.sh", script);
    installer.downloadFolder = dir / "downloads";
    sfs::create_directories(dir / "downloads");
    installer.expectedChecksum = Md5Of(script);
    installer.status = kStatusInstallInProgress;
    installer.Install();
    EXPECT_EQ(installer.status, kStatusInstallError);
    EXPECT_EQ(sfs::status(installer.installerPath.string()).permissions() & sfs::perms::owner_exec, sfs::perms::none);
}

TEST_F(InstallRun, ComponentsRunInOrderAndStopAtTheFirstFailure)
{
    struct Case
    {
        std::vector<std::string> bodies;
        std::vector<bool> checksumRight;
        uint32_t status;
        std::vector<int32_t> componentStatus;
        std::size_t runs;
    };
    const Case cases[] = {
        {{"exit 0", "exit 0"}, {true, true}, kStatusInstallComplete, {11, 11}, 2},
        {{"exit 5", "exit 0"}, {true, true}, kStatusInstallError, {8, 8}, 1},
        {{"exit 0", "exit 0"}, {true, false}, kStatusInstallError, {11, 8}, 1},
    };
    for (const auto& c : cases)
    {
        TempDir runDir;
        Installer run;
        run.downloadFolder = runDir / "downloads";
        run.installerParameters = "first-only";
        for (std::size_t i = 0; i < c.bodies.size(); ++i)
        {
            const std::string script = RecorderScript(runDir, c.bodies[i]);
            InstallerComponent comp;
            comp.localPath = runDir.Write("downloads/c" + std::to_string(i) + ".sh", script);
            comp.checksum = c.checksumRight[i] ? Md5Of(script) : Md5Of("x");
            comp.status = kStatusInstallerAvailable;
            run.components.push_back(comp);
        }
        run.status = kStatusInstallInProgress;
        run.InstallComponents("");
        EXPECT_EQ(run.status, c.status);
        const auto runs = Runs(runDir);
        ASSERT_EQ(runs.size(), c.runs);
        EXPECT_EQ(runs[0], (std::vector<std::string>{"/VERYSILENT", "/NORESTART", "first-only"}));
        if (runs.size() > 1)
        {
            EXPECT_EQ(runs[1], (std::vector<std::string>{"/VERYSILENT", "/NORESTART"}));
        }
        for (std::size_t i = 0; i < c.componentStatus.size(); ++i)
            EXPECT_EQ(run.components[i].status, c.componentStatus[i]) << i;
    }
}

TEST_F(InstallRun, ZipReleaseStagedThenSwitched)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<std::string, std::string>> entries;
        bool damage; // a byte flipped in the last entry's data
        bool ok;
    };
    const Case cases[] = {
        {"unpacks", {{"app/bin/tool", "new tool"}, {"app/readme.txt", "new readme"}, {"app/new/extra", "x"}}, false, true},
        {"damaged in the middle", {{"app/bin/tool", "new tool"}, {"app/readme.txt", PatternBytes(4000)}}, true, false},
        {"parent segment", {{"app/readme.txt", "r"}, {"app/../../evil", "e"}}, false, false},
        {"absolute path", {{"/tmp/evil", "e"}}, false, false},
        {"drive letter", {{"C:evil", "e"}}, false, false},
        {"backslash parent", {{"app\\..\\..\\evil", "e"}}, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        TempDir runDir;
        const sfs::path dest = runDir.path / "product";
        runDir.Write("product/app/bin/tool", "old tool");
        runDir.Write("product/app/readme.txt", "old readme");
        runDir.Write("product/mine.txt", "the user's own");
        std::string zip = ZipWriter::Make(c.entries);
        if (c.damage)
            zip[zip.size() / 2] ^= 0x5a;
        Installer run;
        run.installerPath = runDir.Write("product/release.zip", zip);
        const auto before = Snapshot(runDir.path);
        run.expectedChecksum = Md5Of(zip);
        run.status = kStatusInstallInProgress;
        run.Install();
        if (c.ok)
        {
            EXPECT_EQ(run.status, kStatusInstallComplete);
            for (const auto& [name, data] : c.entries)
                EXPECT_EQ(ReadBytes((dest / name).string()), data) << name;
            EXPECT_EQ(ReadBytes((dest / "mine.txt").string()), "the user's own");
        }
        else
        {
            EXPECT_EQ(run.status, kStatusError);
            auto after = Snapshot(runDir.path);
            EXPECT_EQ(after, before);
            EXPECT_NE(run.errorText.find("Unzip failed "), std::string::npos);
        }
        // Nothing is left beside the destination.
        EXPECT_EQ(std::distance(sfs::directory_iterator(runDir.path), sfs::directory_iterator()), 1);
    }
}

// A zip release whose unpacked size passes its limit (a hundred times the
// archive, at least 16 MiB) is refused before anything is unpacked, whether
// its entries declare that size or hide it behind a smaller one.
TEST_F(InstallRun, ZipReleaseAboveItsUnpackedLimitIsRefused)
{
    const std::string zeros(kMinUnzipLimitBytes + 4 * 1024 * 1024, '\0');
    struct Case
    {
        const char* what;
        std::string zip;
        bool ok;
        const char* errorLine;
    };
    const Case cases[] = {
        {"deflated, within the limit",
         ZipWriter::Make({{"app/readme.txt", "new readme"}, {"app/zeros", std::string(kMinUnzipLimitBytes / 2, '\0')}},
                         true),
         true, nullptr},
        {"deflated, its size declared", ZipWriter::Make({{"app/zeros", zeros}}, true), false, " declared where "},
        {"deflated, declared as 100 bytes", ZipWriter::Make({{"app/a", "tiny"}, {"app/zeros", zeros}}, true, 100), false,
         " found where "},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_LT(c.zip.size() * kMaxUnzipRatio, kMinUnzipLimitBytes) << "the archive is small";
        TempDir runDir;
        runDir.Write("product/app/readme.txt", "old readme");
        Installer run;
        run.installerPath = runDir.Write("product/release.zip", c.zip);
        const auto before = Snapshot(runDir.path);
        run.expectedChecksum = Md5Of(c.zip);
        run.status = kStatusInstallInProgress;
        LogCapture one;
        run.Install();
        if (c.ok)
        {
            EXPECT_EQ(run.status, kStatusInstallComplete);
            EXPECT_EQ(ReadBytes(runDir / "product/app/readme.txt"), "new readme");
            EXPECT_EQ(sfs::file_size(runDir.path / "product/app/zeros"), kMinUnzipLimitBytes / 2);
        }
        else
        {
            EXPECT_EQ(run.status, kStatusError);
            EXPECT_EQ(Snapshot(runDir.path), before);
            EXPECT_EQ(one.CountAt("error", c.errorLine), 1) << "no refusal line";
        }
        EXPECT_EQ(std::distance(sfs::directory_iterator(runDir.path), sfs::directory_iterator()), 1);
    }
}

TEST_F(InstallRun, ZipMoveFailurePutsReplacedFilesBack)
{
    // The second entry's target is a folder: the first entry's move is undone.
    const sfs::path dest = dir.path / "product";
    dir.Write("product/a.txt", "old a");
    dir.Write("product/b/inside", "keep");
    const std::string zip = ZipWriter::Make({{"a.txt", "new a"}, {"b", "file where a folder is"}});
    installer.installerPath = dir.Write("product/release.zip", zip);
    const auto before = Snapshot(dir.path);
    installer.expectedChecksum = Md5Of(zip);
    installer.status = kStatusInstallInProgress;
    installer.Install();
    EXPECT_EQ(installer.status, kStatusError);
    EXPECT_EQ(Snapshot(dir.path), before);
}

class InstallThreadTest : public ::testing::Test
{
public:
    void TearDown() override { InstallThread::Destroy(); }
    // An installer whose run waits for "<dir>/go" once it has written "started".
    void Blocking(Installer& inst)
    {
        const std::string script = "#!/bin/sh\ntouch '" + dir / "started" + "'\nwhile [ ! -e '" + dir / "go" +
                                   "' ]; do sleep 0.05; done\ntouch '" + dir / "ended" + "'\n";
        inst.installerPath = dir.Write("downloads/block.sh", script);
        inst.downloadFolder = dir / "downloads";
        inst.expectedChecksum = Md5Of(script);
        inst.status = kStatusInstallInProgress;
    }
    TempDir dir;
    LogCapture log;
};

TEST_F(InstallThreadTest, FullRingsRefuseThePushAndNeverDropAHandBack)
{
    InstallThread& thread = InstallThread::GetInstance();
    EXPECT_FALSE(thread.Push(nullptr));
    Installer blocker;
    Blocking(blocker);
    ASSERT_TRUE(thread.Push(&blocker));
    ASSERT_TRUE(WaitFor(dir / "started"));
    // While the worker runs the first, 128 wait and a 129th is refused.
    std::vector<Installer> others(129);
    for (std::size_t i = 0; i < others.size(); ++i)
    {
        others[i].status = kStatusUpToDate; // nothing to run: handed straight back
        others[i].installerPath = "queued-" + std::to_string(i);
    }
    for (std::size_t i = 0; i < 128; ++i)
        ASSERT_TRUE(thread.Push(&others[i])) << i;
    EXPECT_FALSE(thread.Push(&others[128]));
    EXPECT_EQ(log.CountAt("error", "Installer command for queued-128 failed to be pushed in the queue."), 1);
    dir.Write("go", "");
    // 129 come back in push order, though the hand-back ring holds 128.
    std::vector<Installer*> back;
    for (int spins = 0; back.size() < 129 && spins < 60000; ++spins)
    {
        Installer* inst = nullptr;
        if (thread.PopFinished(inst))
            back.push_back(inst);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (back.size() == 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(100)); // let the ring fill up
    }
    ASSERT_EQ(back.size(), 129u);
    EXPECT_EQ(back[0], &blocker);
    for (std::size_t i = 0; i < 128; ++i)
        EXPECT_EQ(back[i + 1], &others[i]) << i;
    EXPECT_EQ(blocker.status, kStatusInstallComplete);
}

TEST_F(InstallThreadTest, StopWaitsForTheRunningInstaller)
{
    InstallThread& thread = InstallThread::GetInstance();
    Installer blocker;
    Blocking(blocker);
    ASSERT_TRUE(thread.Push(&blocker));
    ASSERT_TRUE(WaitFor(dir / "started"));
    std::atomic<bool> endedWhenStopReturned{false};
    std::thread stopper([&] {
        thread.Stop();
        endedWhenStopReturned = sfs::exists(dir / "ended");
    });
    dir.Write("go", "");
    stopper.join();
    EXPECT_TRUE(endedWhenStopReturned.load());
    thread.Stop(); // a second stop returns at once
}

TEST_F(InstallThreadTest, UninstallerRunsAndReportsItsOutcome)
{
    struct Case
    {
        const char* body;
        uint32_t status;
    };
    for (const Case& c : {Case{"exit 0", kStatusUninstallComplete}, Case{"exit 1", kStatusUninstallInProgress}})
    {
        TempDir runDir;
        Installer inst;
        inst.uninstallerPath = runDir.Write("unins.sh", RecorderScript(runDir, c.body));
        ::chmod(inst.uninstallerPath.c_str(), 0700);
        inst.status = kStatusUninstallInProgress;
        inst.silent = true;
        inst.installerParameters = "not for uninstallers";
        ASSERT_TRUE(InstallThread::GetInstance().Push(&inst));
        Installer* back = nullptr;
        for (int i = 0; i < 6000 && !InstallThread::GetInstance().PopFinished(back); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(back, &inst);
        EXPECT_EQ(inst.status, c.status);
        EXPECT_EQ(Runs(runDir), (std::vector<std::vector<std::string>>{{"/VERYSILENT", "/NORESTART"}}));
    }
}

} // namespace
