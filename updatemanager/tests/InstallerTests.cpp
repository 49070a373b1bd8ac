#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "UpdateTestSupport.h"
#include "updatemanager/Constants.h"
#include "updatemanager/Installer.h"

using namespace Korvane::UpdateManager;
using namespace Korvane::UpdateManager::Testing;
namespace bfs = boost::filesystem;

namespace {

TEST(FileUtilities, Md5AndSize)
{
    TempDir dir;
    struct Case
    {
        std::string bytes;
        const char* md5;
    };
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {std::string(8192, 'a') + "b", nullptr}, // across one block
    };
    for (const auto& c : cases)
    {
        const std::string path = dir.Write("f", c.bytes);
        EXPECT_EQ(FileMd5(path), c.md5 ? std::string(c.md5) : Md5Of(c.bytes));
        EXPECT_EQ(FileSizeOrZero(path), c.bytes.size());
    }
    EXPECT_EQ(FileMd5(dir / "missing"), "");
    EXPECT_EQ(FileSizeOrZero(dir / "missing"), 0u);
    EXPECT_STREQ(ProductStatusText(8), "installer available");
    EXPECT_STREQ(ProductStatusText(17), "<error state unknown>");
}

class InstallerStatus : public ::testing::Test
{
public:
    void SetUp() override
    {
        installer.formatMask = 63;
        installerPath = dir / "setup.exe";
    }
    // An installer file and a confirm file as the downloader leaves them.
    void Downloaded(const std::string& bytes)
    {
        dir.Write("setup.exe", bytes);
        installer.installerPath = installerPath;
        installer.expectedChecksum = Md5Of(bytes);
        ASSERT_TRUE(installer.WriteConfirmFile(Md5Of(bytes), ".exe"));
    }
    TempDir dir;
    LogCapture log;
    Installer installer;
    std::string installerPath;
};

TEST_F(InstallerStatus, VersionsDecideBeforeTheDisk)
{
    struct Case
    {
        uint32_t before;
        const char* local;
        const char* latest;
        uint32_t after;
    };
    const Case cases[] = {
        {kStatusUnknown, "1.2.0.0", "1.2", kStatusUpToDate},
        {kStatusUnknown, "1.2", "", kStatusUnknown},
        {kStatusUnknown, "1.2", "1.x", kStatusUnknown},
        {kStatusUnknown, "1.3", "1.2", kStatusUpToDate},
        {kStatusInstallComplete, "1.0", "2.0", kStatusUpToDate},
        {kStatusInstallError, "1.0", "2.0", kStatusInstallError},
        {kStatusDownloadInProgress, "1.0", "2.0", kStatusDownloadInProgress},
        {kStatusUnknown, "not_installed", "2.0", kStatusUpdateNeeded},
    };
    installer.installerPath = dir / "absent.exe";
    for (const auto& c : cases)
    {
        installer.status = c.before;
        installer.ComputeStatus(c.local, c.latest);
        EXPECT_EQ(installer.status, c.after) << c.before << " " << c.local << " " << c.latest;
    }
}

TEST_F(InstallerStatus, ConfirmedDownloadIsAnAvailableInstaller)
{
    Downloaded("installer bytes");
    installer.status = kStatusUnknown;
    installer.ComputeStatus("1.0", "2.0");
    EXPECT_EQ(installer.status, kStatusInstallerAvailable);
    EXPECT_EQ(GetInstallerExtension(installerPath), ".exe");
}

TEST_F(InstallerStatus, ConfirmFilesThatNoLongerMatchAreDropped)
{
    struct Case
    {
        const char* what;
        uint32_t before;
        std::function<void(InstallerStatus&)> change;
        uint32_t after;
        uint64_t downloaded;
    };
    const std::vector<Case> cases = {
        {"size differs", kStatusUnknown, [](InstallerStatus& t) { t.dir.Write("setup.exe", "installer bytes++"); },
         kStatusDownloadPaused, 17},
        {"size differs, interrupted", kStatusDownloadInterrupted,
         [](InstallerStatus& t) { t.dir.Write("setup.exe", "installer bytes++"); }, kStatusDownloadInterrupted, 17},
        {"empty file", kStatusUnknown, [](InstallerStatus& t) { t.dir.Write("setup.exe", ""); },
         kStatusDownloadPaused, 0},
        {"another release expected", kStatusUnknown,
         [](InstallerStatus& t) { t.installer.expectedChecksum = Md5Of("the new release"); }, kStatusDownloadPaused,
         15},
    };
    for (const auto& c : cases)
    {
        Downloaded("installer bytes");
        c.change(*this);
        installer.status = c.before;
        installer.ComputeStatus("1.0", "2.0");
        EXPECT_EQ(installer.status, c.after) << c.what;
        EXPECT_EQ(installer.downloadedBytes, c.downloaded) << c.what;
        EXPECT_FALSE(std::filesystem::exists(installerPath + ".confirm")) << c.what;
    }
}

TEST_F(InstallerStatus, ConfirmFileIsWrittenUnlessTheChecksumContradictsThePublishedOne)
{
    dir.Write("setup.exe", "12345");
    installer.installerPath = installerPath;
    installer.expectedChecksum = Md5Of("12345");
    ASSERT_TRUE(installer.WriteConfirmFile("", ""));
    EXPECT_EQ(ReadBytes(installerPath + ".confirm"), "{\n    \"size\": \"5\",\n    \"checksum\": \"" + Md5Of("12345") +
                                                          "\",\n    \"extension\": \".exe\"\n}\n");
    std::filesystem::remove(installerPath + ".confirm");

    installer.expectedChecksum = Md5Of("other");
    EXPECT_FALSE(installer.WriteConfirmFile("", ".exe"));
    EXPECT_FALSE(installer.WriteConfirmFile(Md5Of("12345"), ".exe"));
    EXPECT_FALSE(std::filesystem::exists(installerPath + ".confirm"));
    EXPECT_EQ(log.CountAt("error", "No confirm file for "), 2);

    // A release published without a checksum is confirmed with the file's own.
    installer.expectedChecksum.clear();
    ASSERT_TRUE(installer.WriteConfirmFile("", ""));
    EXPECT_NE(ReadBytes(installerPath + ".confirm").find(Md5Of("12345")), std::string::npos);
    EXPECT_TRUE(CheckConfirmFile(installerPath, ConfirmPathFor(installerPath), ""));
    dir.Write("setup.exe", "123456");
    EXPECT_FALSE(CheckConfirmFile(installerPath, ConfirmPathFor(installerPath), ""));
}

TEST_F(InstallerStatus, InstallersOfTwoGigabytesAndMoreAreConfirmed)
{
    const std::string big = dir / "big.exe";
    const int fd = ::open(big.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    const uint64_t size = (uint64_t(1) << 31) + 12345; // sparse: nothing is written
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
    ::close(fd);
    installer.installerPath = big;
    installer.expectedChecksum = "0123456789abcdef0123456789abcdef"; // taken as the downloader's verified one
    ASSERT_TRUE(installer.WriteConfirmFile(installer.expectedChecksum, ".exe"));
    EXPECT_NE(ReadBytes(big + ".confirm").find("\"size\": \"2147495993\""), std::string::npos);
    EXPECT_TRUE(CheckConfirmFile(big, ConfirmPathFor(big), installer.expectedChecksum));
    EXPECT_EQ(FileSizeOrZero(big), size);
}

TEST_F(InstallerStatus, UnreadableConfirmFilesAreRefused)
{
    const std::string file = dir.Write("c.bin", "data");
    struct Case
    {
        const char* confirm; // nullptr: no confirm file
        const char* logged;
        const char* extension;
    };
    const Case cases[] = {
        {nullptr, "Error reading confirm file ", ".bin"},
        {"{ not json", "Error reading confirm file ", ".bin"},
        {R"({"checksum": "x"})", nullptr, ".bin"},
    };
    for (const auto& c : cases)
    {
        if (c.confirm)
            dir.Write("c.bin.confirm", c.confirm);
        LogCapture one;
        EXPECT_EQ(GetInstallerExtension(file), c.extension);
        EXPECT_FALSE(CheckConfirmFile(file, ConfirmPathFor(file), Md5Of("data")));
        if (c.logged)
        {
            EXPECT_EQ(one.CountAt("error", c.logged), 1);
        }
        EXPECT_FALSE(std::filesystem::exists(file + ".confirm"));
    }
    dir.Write("c.bin.confirm", R"({"size": "4", "checksum": ")" + Md5Of("data") + R"(", "extension": ".zip"})");
    EXPECT_EQ(GetInstallerExtension(file), ".zip");
    EXPECT_TRUE(CheckConfirmFile(file, ConfirmPathFor(file), Md5Of("data")));
}

TEST_F(InstallerStatus, ComponentStatusRules)
{
    struct Case
    {
        const char* what;
        uint32_t mask;
        const char* installedHash;
        const char* hash;
        const char* name;
        const char* url;
        int32_t status;
    };
    const Case cases[] = {
        {"installed hash equal, format not selected", 1, "h", "h", "qv_vst3.zip", "u", 1},
        {"shared", 63, "", "shared-h", "qv.zip", "u", 1},
        {"format not selected", 0x0F, "", "h", "qv_vst3.zip", "u", 1},
        {"all formats: marker not looked at", 63, "", "h", "qv_vst3.zip", "u", 2},
        {"selected format", 0x10, "", "h", "qv_vst3.zip", "u", 2},
        {"no url", 63, "", "h", "qv_vst3.zip", "", 0},
    };
    installer.sharedHashes = {"shared-h"};
    for (const auto& c : cases)
    {
        installer.formatMask = c.mask;
        installer.components.clear();
        installer.AddComponent(c.url, "sum", dir / "c.zip", c.installedHash, c.hash, false, "plugin", c.name, "1");
        EXPECT_EQ(installer.components.back().status, c.status) << c.what;
    }
}

TEST_F(InstallerStatus, PatchInstallDecision)
{
    struct Case
    {
        const char* what;
        const char* type;
        uint32_t mask;
        bool silent;
        const char* url;
        std::vector<std::pair<std::string, std::string>> components; // hash, url
        bool patch;
    };
    const Case cases[] = {
        {"firmware", kProductKindFirmware, 62, true, "x.exe", {{"h", "u"}}, false},
        {"manual", kProductKindManual, 62, true, "x.zip", {{"h", "u"}}, false},
        {"another type", "pack", 62, true, "x.exe", {{"h", "u"}}, false},
        {"a component without url", kProductKindSoft, 62, true, "x.exe", {{"h", "u"}, {"h2", ""}}, false},
        {"no components", "soft", 62, true, "x.exe", {}, false},
        {"format not selected", "soft", 62, false, "x.exe", {{"h", "u"}}, true},
        {"zip installer", "soft", 63, false, "x.zip", {{"h", "u"}}, true},
        {"force, not silent", "soft", 63, false, "x.exe", {{"force", "u"}}, false},
        {"force, silent", "soft", 63, true, "x.exe", {{"force", "u"}}, true},
        {"silent, all ready", "soft", 63, true, "x.exe", {{"h", "u"}}, false},
        {"silent, one unused", "soft", 63, true, "x.exe", {{"h", "u"}, {"unused", "u"}}, true},
    };
    for (const auto& c : cases)
    {
        Installer i;
        i.productKey = {"QV", c.type};
        i.formatMask = c.mask;
        i.silent = c.silent;
        i.installerUrl = c.url;
        for (const auto& [hash, url] : c.components)
            i.AddComponent(url, "sum", dir / ("c_" + hash), "", hash, false, "plugin", "c.zip", "1");
        EXPECT_EQ(i.IsPatchInstall(), c.patch) << c.what;
    }
}

TEST_F(InstallerStatus, PatchInstallConfirmsEachComponent)
{
    installer.productKey = {"QV", "soft"};
    installer.formatMask = 0x10; // vst3 only: components are installed one by one
    const std::string a = dir.Write("a_vst3.zip", "aaaa");
    const std::string b = dir.Write("b_vst3.zip", "bbbbbb");
    installer.AddComponent("u", Md5Of("aaaa"), a, "", "ha", false, "plugin", "a_vst3.zip", "1");
    installer.AddComponent("u", Md5Of("bbbbbb"), b, "", "hb", false, "plugin", "b_vst3.zip", "1");
    ASSERT_TRUE(installer.WriteConfirmFile(Md5Of("aaaa"), ".zip", a));
    installer.status = kStatusUnknown;
    installer.ComputeStatus("1.0", "2.0");
    EXPECT_EQ(installer.status, kStatusDownloadPaused); // b has no confirm file yet
    EXPECT_EQ(installer.downloadedBytes, 10u);

    ASSERT_TRUE(installer.WriteConfirmFile(Md5Of("bbbbbb"), ".zip", b));
    installer.ComputeStatus("1.0", "2.0");
    EXPECT_EQ(installer.status, kStatusInstallerAvailable);
    EXPECT_EQ(installer.components[0].status, kStatusInstallerAvailable);
    EXPECT_EQ(installer.components[1].status, kStatusInstallerAvailable);
}

} // namespace
