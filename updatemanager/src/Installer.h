#pragma once
// A product's installer: where its downloaded installer or components lie,
// and the product's status computed from the installed and latest versions
// and from what is already on disk. A finished download is marked by a
// ".confirm" file beside it (size, checksum, extension), written only for a
// file whose checksum equals the expected one and accepted only while the
// recorded checksum still equals the expected one.
#include <cstdint>
#include <string>
#include <vector>

#include <boost/filesystem/path.hpp>

#include "updatemanager/scanner/ProductModel.h"

namespace Korvane::UpdateManager {

enum ProductStatus : uint32_t
{
    kStatusUnknown = 0,
    kStatusUpToDate = 1,
    kStatusUpdateNeeded = 2,
    kStatusWaitingForOtherDownloads = 3,
    kStatusDownloadInProgress = 4,
    kStatusDownloadPaused = 5,
    kStatusDownloadInterrupted = 6,
    kStatusDownloadError = 7,
    kStatusInstallerAvailable = 8,
    kStatusInstallerStart = 9,
    kStatusInstallInProgress = 10,
    kStatusInstallComplete = 11,
    kStatusInstallError = 12,
    kStatusUninstallerStart = 13,
    kStatusUninstallInProgress = 14,
    kStatusUninstallComplete = 15,
    kStatusError = 16,
};

// The name every log line prints for a status; "<error state unknown>" above 16.
const char* ProductStatusText(uint32_t status);

struct InstallerComponent
{
    std::string url;
    std::string checksum;
    boost::filesystem::path localPath;
    int32_t status = 0;
    std::string installedHash;
    std::string hash;
    bool shared = false;
    std::string kind;
    std::string name;
    std::string version;
};

class Installer
{
public:
    Installer() = default;
    Installer(const Installer&) = default;
    Installer& operator=(const Installer&) = default;
    virtual ~Installer() = default;

    void Setup(const ProductKey& key, const std::string& url, const std::string& checksum,
               const boost::filesystem::path& installer, const boost::filesystem::path& uninstaller,
               const std::string& localVersion, const std::string& latestVersion);
    void AddComponent(const std::string& url, const std::string& checksum, const boost::filesystem::path& localPath,
                      const std::string& installedHash, const std::string& hash, bool shared, const std::string& kind,
                      const std::string& name, const std::string& version);
    void ComputeComponentStatus(InstallerComponent& component) const;
    bool IsPatchInstall() const;
    void ComputeStatus(const std::string& localVersion, const std::string& latestVersion);
    // Writes the confirm file of path (of installerPath when path is empty).
    // False, with no file written, when a checksum is expected and the
    // file's (checksum, or the file's MD5 when checksum is empty) is another.
    bool WriteConfirmFile(const std::string& checksum, const std::string& extension,
                          const boost::filesystem::path& path = {});

    // The runs, called only on the install thread. When a checksum is
    // expected, a file is run or unpacked only after its MD5, read right
    // before, equals it; a mismatch leaves the status for the refresh after
    // the run, a failed run sets status 12.
    void Install();
    void InstallComponents(const std::string& kind);
    bool InstallComponent(InstallerComponent& component);
    // Starts the program at path with its argument vector (no shell) and
    // waits for it; true only for a normal exit with code 0.
    bool RunInstaller(const boost::filesystem::path& path, bool silent);
    bool RunUninstaller(const boost::filesystem::path& path, bool silent);
    // Unpacks the zip into unzipFolder (the zip's own folder when empty):
    // staged beside the destination, checked entry by entry, then moved in;
    // any failure leaves the destination as it was.
    bool Unzip(const boost::filesystem::path& zipPath);

    bool initialised = false;
    ProductKey productKey;
    std::string installerUrl;
    std::string expectedChecksum;
    boost::filesystem::path installerPath;
    boost::filesystem::path uninstallerPath;
    uint64_t downloadedBytes = 0;
    uint32_t status = kStatusError;
    std::string errorText;
    bool silent = false;
    uint32_t formatMask = 0;
    bool running = false;
    std::string installerParameters;
    std::string unzipFolder;
    double installProgress = -1.0;
    std::vector<InstallerComponent> components;
    std::string componentKind;
    std::vector<std::string> sharedHashes;
    // The updater's own download folder: a checked installer is made
    // executable only when it lies there. Empty: nothing is made executable.
    boost::filesystem::path downloadFolder;

private:
    // The expected checksum of a file of this installer ("" when it is none of its files).
    std::string ExpectedChecksumFor(const boost::filesystem::path& target) const;
    // Checks file against expected right before its run: on a mismatch sets
    // errorText and returns false, the status unchanged; an empty expectation
    // is logged as a warning and passes.
    bool VerifyBeforeRun(const boost::filesystem::path& file, const std::string& expected);
    bool RunProgram(const boost::filesystem::path& path, bool silent, bool withParameters, const char* what);
};

boost::filesystem::path ConfirmPathFor(const std::string& path);
std::string GetInstallerExtension(const boost::filesystem::path& path);
// True when file and its confirm file agree on the size and, when
// expectedChecksum is not empty, the recorded checksum equals it; otherwise
// the confirm file is removed.
bool CheckConfirmFile(const boost::filesystem::path& file, const boost::filesystem::path& confirm,
                      const std::string& expectedChecksum);
std::string FileMd5(const boost::filesystem::path& path);
uint64_t FileSizeOrZero(const boost::filesystem::path& path);

} // namespace Korvane::UpdateManager
