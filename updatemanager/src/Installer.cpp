#include "updatemanager/Installer.h"

#include <array>
#include <fstream>

#include <boost/filesystem.hpp>
#include <boost/property_tree/json_parser.hpp>
#include <Poco/DigestEngine.h>
#include <Poco/MD5Engine.h>

#include "basictools/Log.h"
#include "updatemanager/Constants.h"
#include "updatemanager/JsonTools.h"

namespace Korvane::UpdateManager {

namespace fs = boost::filesystem;
namespace pt = boost::property_tree;

namespace {

constexpr const char* kFormatMarkers[6] = {"_aax.", "_nks.", "_standalone.", "_vst2.", "_vst3.", "_au."};

std::string OwnExtension(const fs::path& path)
{
    std::string s = path.string();
    for (char& c : s)
        if (c == '\\')
            c = '/';
    const std::string name = s.substr(s.find_last_of('/') == std::string::npos ? 0 : s.find_last_of('/') + 1);
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

void RemoveConfirm(const fs::path& confirm)
{
    boost::system::error_code ec;
    fs::remove(confirm, ec);
    if (ec)
        CLog::Log(kCatUpdateManager, kLogError, "Failed to remove ", confirm.string(), "(", ec.message(), ")");
}

} // namespace

const char* ProductStatusText(uint32_t status)
{
    static constexpr const char* kTexts[17] = {
        "unknown", "up-to-date", "update needed", "waiting for other downloads", "download in progress",
        "download paused", "download interrupted", "download error", "installer available", "installer start",
        "install in progress", "install complete", "install error", "uninstaller start", "uninstall in progress",
        "uninstall complete", "error"};
    return status <= 16 ? kTexts[status] : "<error state unknown>";
}

void Installer::Setup(const ProductKey& key, const std::string& url, const std::string& checksum,
                      const fs::path& installer, const fs::path& uninstaller, const std::string& localVersion,
                      const std::string& latestVersion)
{
    productKey = key;
    installerUrl = url;
    expectedChecksum = checksum;
    installerPath = installer;
    uninstallerPath = uninstaller;
    status = kStatusUnknown;
    downloadedBytes = 0;
    ComputeStatus(localVersion, latestVersion);
    initialised = true;
}

void Installer::AddComponent(const std::string& url, const std::string& checksum, const fs::path& localPath,
                             const std::string& installedHash, const std::string& hash, bool shared,
                             const std::string& kind, const std::string& name, const std::string& version)
{
    InstallerComponent c{url, checksum, localPath, 0, installedHash, hash, shared, kind, name, version};
    ComputeComponentStatus(c);
    components.push_back(std::move(c));
}

void Installer::ComputeComponentStatus(InstallerComponent& c) const
{
    if (c.installedHash == c.hash)
    {
        c.status = kStatusUpToDate;
        return;
    }
    for (const auto& h : sharedHashes)
    {
        if (h == c.hash)
        {
            c.status = kStatusUpToDate;
            return;
        }
    }
    if (formatMask != 63)
    {
        for (int bit = 0; bit < 6; ++bit)
        {
            if ((formatMask & (1u << bit)) == 0 && c.name.find(kFormatMarkers[bit]) != std::string::npos)
            {
                c.status = kStatusUpToDate;
                return;
            }
        }
    }
    c.status = (!c.url.empty() && !c.localPath.empty()) ? kStatusUpdateNeeded : kStatusUnknown;
}

bool Installer::IsPatchInstall() const
{
    if (productKey.second != kProductKindSoft)
        return false;
    bool allReady = true;
    bool allHaveUrl = true;
    for (const auto& c : components)
    {
        if ((c.status != kStatusUpdateNeeded && c.status != kStatusInstallerAvailable) || c.hash == "unused")
            allReady = false;
        if (c.url.empty())
            allHaveUrl = false;
    }
    if (!allHaveUrl)
        CLog::Log(kCatUpdateManager, kLogError, "Some of the components have empty download URL");
    if (components.empty() || !allHaveUrl)
        return false;
    if (formatMask != 63)
    {
        CLog::Log(kCatUpdateManager, kLogInfo, "Force patch install when a plugin format is not selected for product ",
                  productKey.first);
        return true;
    }
    if (installerUrl.size() >= 4 && installerUrl.compare(installerUrl.size() - 4, 4, ".zip") == 0)
    {
        CLog::Log(kCatUpdateManager, kLogNotice, "Force patch install for zip ", installerUrl);
        return true;
    }
    for (const auto& c : components)
    {
        if (c.hash == "force")
        {
            if (!silent)
                return false;
            CLog::Log(kCatUpdateManager, kLogNotice, "Force patch install in silent mode for product ",
                      productKey.first);
            return true;
        }
    }
    return silent && !allReady;
}

void Installer::ComputeStatus(const std::string& localVersion, const std::string& latestVersion)
{
    CLog::Log(kCatUpdateManager, kLogInfo, "Installer computing status ", ProductStatusText(status),
              " localVersion:", localVersion, " latestVersion:", latestVersion);
    if (status == kStatusInstallError)
        return;
    downloadedBytes = 0;
    if (status == kStatusDownloadInProgress)
        return;
    const uint64_t local = VersionToNumber(localVersion);
    const uint64_t latest = VersionToNumber(latestVersion);
    if (status == kStatusInstallComplete)
    {
        status = kStatusUpToDate;
        return;
    }
    if (latest == 0)
    {
        status = kStatusUnknown;
        return;
    }
    if (latest <= local)
    {
        status = kStatusUpToDate;
        return;
    }

    const bool patch = IsPatchInstall();
    bool anyPresent = false;
    bool allConfirmed = false;
    uint64_t sum = 0;
    if (patch)
    {
        allConfirmed = true;
        for (auto& c : components)
        {
            ComputeComponentStatus(c);
            try
            {
                if (c.status == kStatusUpdateNeeded && fs::exists(c.localPath))
                {
                    anyPresent = true;
                    if (!fs::exists(ConfirmPathFor(c.localPath.string())))
                        allConfirmed = false;
                    sum += FileSizeOrZero(c.localPath);
                }
            }
            catch (const fs::filesystem_error& e)
            {
                CLog::Log(kCatUpdateManager, kLogWarning, "Failed to check file existence. (", e.what(), ")");
            }
        }
    }
    else
    {
        try
        {
            anyPresent = fs::exists(installerPath);
            allConfirmed = fs::exists(ConfirmPathFor(installerPath.string()));
        }
        catch (const fs::filesystem_error& e)
        {
            CLog::Log(kCatUpdateManager, kLogWarning, "Failed to check file existence. (", e.what(), ")");
            anyPresent = false;
            allConfirmed = false;
        }
    }

    bool paused = false;
    bool complete = false;
    if (!anyPresent)
    {
        downloadedBytes = 0;
        status = kStatusUpdateNeeded;
    }
    else
    {
        if (allConfirmed)
        {
            if (patch)
            {
                complete = true;
                for (auto& c : components)
                {
                    if (c.status != kStatusUpdateNeeded)
                        continue;
                    if (CheckConfirmFile(c.localPath, ConfirmPathFor(c.localPath.string()), c.checksum))
                        c.status = kStatusInstallerAvailable;
                    else
                        complete = false;
                }
            }
            else
            {
                complete = CheckConfirmFile(installerPath, ConfirmPathFor(installerPath.string()), expectedChecksum);
            }
        }
        if (complete)
        {
            status = kStatusInstallerAvailable;
        }
        else
        {
            paused = true;
            if (patch)
            {
                downloadedBytes = sum;
                for (const auto& c : components)
                    if (c.status != kStatusUpToDate && c.status != kStatusUpdateNeeded &&
                        c.status != kStatusInstallerAvailable)
                        paused = false;
            }
            else
            {
                downloadedBytes = FileSizeOrZero(installerPath);
            }
            if (paused)
            {
                if (status != kStatusDownloadInterrupted)
                    status = kStatusDownloadPaused;
            }
            else
            {
                status = kStatusUpdateNeeded;
            }
        }
    }
    CLog::Log(kCatUpdateManager, kLogInfo, "Download computing status ", ProductStatusText(status),
              " download_has_paused:", paused ? 1 : 0, " download_has_complete:", complete ? 1 : 0);
}

std::string Installer::ExpectedChecksumFor(const fs::path& target) const
{
    if (target == installerPath)
        return expectedChecksum;
    for (const auto& c : components)
        if (c.localPath == target)
            return c.checksum;
    return {};
}

bool Installer::WriteConfirmFile(const std::string& checksum, const std::string& extension, const fs::path& path)
{
    const fs::path target = path.empty() ? installerPath : path;
    const std::string expected = ExpectedChecksumFor(target);
    const std::string actual = checksum.empty() ? FileMd5(target) : checksum;
    if (!expected.empty() && actual != expected)
    {
        CLog::Log(kCatUpdateManager, kLogError, "No confirm file for ", target.string(),
                  ": its checksum is not the expected one");
        return false;
    }
    pt::ptree tree;
    tree.put("size", std::to_string(static_cast<int64_t>(FileSizeOrZero(target))));
    tree.put("checksum", actual);
    tree.put("extension", extension.empty() ? OwnExtension(target) : extension);
    pt::write_json(ConfirmPathFor(target.string()).string(), tree);
    return true;
}

fs::path ConfirmPathFor(const std::string& path) { return fs::path(path + ".confirm"); }

std::string GetInstallerExtension(const fs::path& path)
{
    const std::string own = OwnExtension(path);
    try
    {
        pt::ptree tree;
        ReadJsonFileBounded(ConfirmPathFor(path.string()).string(), tree);
        const std::string ext = tree.get<std::string>("extension", "");
        return ext.empty() ? own : ext;
    }
    catch (const pt::ptree_error&)
    {
        return own;
    }
}

bool CheckConfirmFile(const fs::path& file, const fs::path& confirm, const std::string& expectedChecksum)
{
    const uint64_t actual = FileSizeOrZero(file);
    int64_t recorded = 0;
    std::string recordedChecksum;
    bool readable = true;
    {
        std::ifstream in(confirm.string());
        if (!in)
        {
            CLog::Log(kCatUpdateManager, kLogError, "Error reading confirm file ", confirm.string());
            readable = false;
        }
    }
    if (readable)
    {
        try
        {
            pt::ptree tree;
            ReadJsonFileBounded(confirm.string(), tree);
            if (!ReadInt64(tree, "size", recorded))
                recorded = 0;
            recordedChecksum = tree.get<std::string>("checksum", "");
        }
        catch (const pt::ptree_error& e)
        {
            CLog::Log(kCatUpdateManager, kLogError, "Error reading confirm file ", confirm.string(), "(", e.what(),
                      ")");
            readable = false;
        }
    }
    // With a checksum published, a confirm file left by another release of the
    // same name does not count; without one the size alone decides.
    if (!readable || actual == 0 || static_cast<int64_t>(actual) != recorded ||
        (!expectedChecksum.empty() && recordedChecksum != expectedChecksum))
    {
        RemoveConfirm(confirm);
        return false;
    }
    return true;
}

std::string FileMd5(const fs::path& path)
{
    try
    {
        if (!fs::exists(path))
            return {};
    }
    catch (const fs::filesystem_error&)
    {
        return {};
    }
    Poco::MD5Engine md5;
    std::ifstream in(path.string(), std::ios::binary);
    std::array<char, 8192> block{};
    while (in)
    {
        in.read(block.data(), block.size());
        const std::streamsize n = in.gcount();
        if (n > 0)
            md5.update(block.data(), static_cast<std::size_t>(n));
    }
    return Poco::DigestEngine::digestToHex(md5.digest());
}

uint64_t FileSizeOrZero(const fs::path& path)
{
    boost::system::error_code ec;
    const auto size = fs::file_size(path, ec);
    return ec ? 0 : static_cast<uint64_t>(size);
}

} // namespace Korvane::UpdateManager
