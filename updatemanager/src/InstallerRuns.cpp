// The runs of an installer on the install thread: single installers,
// components, uninstallers and zip archives.
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <set>
#include <vector>

#include <boost/filesystem.hpp>
#include <Poco/Checksum.h>
#include <Poco/Delegate.h>
#include <Poco/Path.h>
#include <Poco/Zip/Decompress.h>
#include <Poco/Zip/ZipArchive.h>

#include "basictools/Log.h"
#include "updatemanager/Constants.h"
#include "updatemanager/Installer.h"
#include "updatemanager/ZipLimits.h"

extern char** environ;

namespace Korvane::UpdateManager {

namespace fs = boost::filesystem;

namespace {

// A path as the logs show it: in double quotes, with an ampersand before
// every double quote or ampersand inside.
std::string Quoted(const fs::path& path)
{
    std::string out = "\"";
    for (char c : path.string())
    {
        if (c == '"' || c == '&')
            out += '&';
        out += c;
    }
    return out + "\"";
}

// The path as the logged command line shows it: in double quotes, not
// quoted twice.
std::string CommandLinePath(const std::string& path)
{
    std::string s = path;
    if (s.empty() || s.front() != '"')
        s.insert(s.begin(), '"');
    if (s.size() < 2 || s.back() != '"')
        s += '"';
    return s;
}

// Starts program with args (args[0] is the program) and waits for it.
// True only for a normal exit with code 0.
bool SpawnAndWait(const std::string& program, const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (rc != 0)
    {
        CLog::Log(kCatInstall, kLogError, "Cannot start ", program, ": ", std::strerror(rc));
        return false;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
    {
        if (errno != EINTR)
            return false;
    }
    if (WIFSIGNALED(status))
    {
        CLog::Log(kCatInstall, kLogError, program, " ended by signal ", WTERMSIG(status));
        return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool IsInside(const fs::path& file, const fs::path& folder)
{
    boost::system::error_code ec;
    const fs::path f = fs::canonical(file, ec);
    if (ec)
        return false;
    const fs::path d = fs::canonical(folder, ec);
    if (ec)
        return false;
    return f.parent_path() == d;
}

// An entry name of a zip that stays inside the destination: relative, with
// no drive letter and no ".." segment (either separator counts).
bool IsSafeEntryName(const std::string& name)
{
    if (name.empty() || name.front() == '/' || name.front() == '\\')
        return false;
    if (name.size() >= 2 && name[1] == ':')
        return false;
    std::size_t start = 0;
    while (start <= name.size())
    {
        const std::size_t end = name.find_first_of("/\\", start);
        const std::string segment = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (segment == "..")
            return false;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return true;
}

uint32_t FileCrc32(const fs::path& path, uint64_t& size)
{
    Poco::Checksum crc(Poco::Checksum::TYPE_CRC32);
    std::ifstream in(path.string(), std::ios::binary);
    char block[8192];
    size = 0;
    while (in)
    {
        in.read(block, sizeof block);
        const std::streamsize n = in.gcount();
        if (n > 0)
        {
            crc.update(block, static_cast<unsigned>(n));
            size += static_cast<uint64_t>(n);
        }
    }
    return crc.checksum();
}

struct DecompressErrors
{
    int count = 0;
    void OnError(const void*, std::pair<const Poco::Zip::ZipLocalFileHeader, const std::string>& info)
    {
        ++count;
        CLog::Log(kCatInstall, kLogError, "Unzip error for ", info.first.getFileName(), ": ", info.second);
    }
};

// A folder made beside target for the staged files; removed with its content.
struct StagingFolder
{
    fs::path path;
    explicit StagingFolder(const fs::path& target)
    {
        std::string tmpl = (target.parent_path() / ("." + target.filename().string() + ".unzip-XXXXXX")).string();
        if (::mkdtemp(tmpl.data()) != nullptr)
            path = tmpl;
    }
    ~StagingFolder()
    {
        boost::system::error_code ec;
        if (!path.empty())
            fs::remove_all(path, ec);
    }
};

} // namespace

bool Installer::VerifyBeforeRun(const fs::path& file, const std::string& expected)
{
    if (expected.empty())
    {
        CLog::Log(kCatInstall, kLogWarning, "No checksum to check installer ", file.string());
    }
    else if (FileMd5(file) != expected)
    {
        // The status stays as it is: the refresh after the run works it out
        // again from what lies on disk.
        CLog::Log(kCatInstall, kLogError, "Invalid checksum of installer ", file.string());
        errorText = "Checksum failed " + file.string() + "\n";
        return false;
    }
    if (!downloadFolder.empty() && IsInside(file, downloadFolder))
    {
        boost::system::error_code ec;
        fs::permissions(file, fs::perms::owner_all, ec);
        if (ec)
            CLog::Log(kCatInstall, kLogWarning, "Cannot make ", file.string(), " executable: ", ec.message());
    }
    return true;
}

bool Installer::RunProgram(const fs::path& path, bool silent, bool withParameters, const char* what)
{
    CLog::Log(kCatInstall, kLogNotice, "Open", silent ? " silent" : "", what, path.string());
    std::vector<std::string> args{path.string()};
    std::string commandLine = CommandLinePath(path.string());
    if (silent)
    {
        args.emplace_back("/VERYSILENT");
        args.emplace_back("/NORESTART");
    }
    if (withParameters && !installerParameters.empty())
        args.push_back(installerParameters);
    for (std::size_t i = 1; i < args.size(); ++i)
        commandLine += " " + args[i];
    CLog::Log(kCatInstall, kLogDebug, "Command line: ", commandLine);
    const bool ok = SpawnAndWait(path.string(), args);
    if (withParameters)
        installerParameters.clear();
    return ok;
}

bool Installer::RunInstaller(const fs::path& path, bool silentRun)
{
    return RunProgram(path, silentRun, true, " installer ");
}

bool Installer::RunUninstaller(const fs::path& path, bool silentRun)
{
    return RunProgram(path, silentRun, false, " uninstaller ");
}

void Installer::Install()
{
    const std::string path = installerPath.string();
    CLog::Log(kCatInstall, kLogNotice, "Run ", path, " ", installerParameters);
    installProgress = -1.0;
    running = true;
    try
    {
        if (!fs::exists(installerPath))
        {
            CLog::Log(kCatInstall, kLogError, Quoted(installerPath), " does not exist");
            errorText = "Installer file does not exist on disk:\n" + path + "\n";
            status = kStatusInstallError;
        }
        else if (!VerifyBeforeRun(installerPath, expectedChecksum))
        {
        }
        else if (GetInstallerExtension(installerPath) == ".zip")
        {
            if (Unzip(installerPath))
                status = kStatusInstallComplete;
            else
            {
                status = kStatusError;
                CLog::Log(kCatInstall, kLogError, "Unzip failed of installer ", path);
                errorText = "Unzip failed " + path + "\n";
            }
        }
        else if (RunInstaller(installerPath, silent))
        {
            CLog::Log(kCatInstall, kLogNotice, "Install ok for installer ", path);
            status = kStatusInstallComplete;
        }
        else if (silent && RunInstaller(installerPath, false))
        {
            CLog::Log(kCatInstall, kLogNotice,
                      "Install firstly failed with silent install then succeed for installer ", path);
            status = kStatusInstallComplete;
        }
        else
        {
            CLog::Log(kCatInstall, kLogError, "Install failed for installer ", path);
            errorText += "\nInstall failed " + path + "\n";
            status = kStatusInstallError;
        }
    }
    catch (const fs::filesystem_error& e)
    {
        CLog::Log(kCatInstall, kLogError, "Failed to run installer: ", e.what());
        errorText = "Failed to run installer " + path + " " + e.what() + "\n";
        status = kStatusInstallError;
    }
    running = false;
}

void Installer::InstallComponents(const std::string& kind)
{
    installProgress = -1.0;
    running = true;
    bool allOk = true;
    if (!kind.empty())
    {
        InstallerComponent* selected = nullptr;
        for (auto& c : components)
            if (c.kind == kind)
            {
                selected = &c;
                break;
            }
        if (selected == nullptr)
        {
            running = false;
            return;
        }
        allOk = InstallComponent(*selected);
    }
    else
    {
        for (auto& c : components)
        {
            if (!InstallComponent(c))
            {
                CLog::Log(kCatInstall, kLogError, "Failed to run installer: ", Quoted(c.localPath));
                status = kStatusInstallError;
                allOk = false;
                break;
            }
        }
    }
    if (allOk)
        status = kStatusInstallComplete;
    running = false;
}

bool Installer::InstallComponent(InstallerComponent& component)
{
    if (componentKind.empty() && component.status != kStatusInstallerAvailable)
        return true;
    const std::string path = component.localPath.string();
    CLog::Log(kCatInstall, kLogNotice, "Run ", path, " ", installerParameters);
    try
    {
        if (!fs::exists(component.localPath))
        {
            CLog::Log(kCatInstall, kLogError, Quoted(component.localPath), " does not exist");
            errorText = "File not existing " + path + "\n";
            status = kStatusInstallError;
            return false;
        }
        if (!VerifyBeforeRun(component.localPath, component.checksum))
            return false;
        if (GetInstallerExtension(component.localPath) == ".zip")
        {
            if (Unzip(component.localPath))
            {
                component.status = kStatusInstallComplete;
                status = kStatusInstallInProgress;
                return true;
            }
            component.status = kStatusError;
            status = kStatusError;
            CLog::Log(kCatInstall, kLogError, "Unzip failed for installer ", path);
            errorText = "Unzip failed " + path + "\n";
            return false;
        }
        if (RunInstaller(component.localPath, true))
            CLog::Log(kCatInstall, kLogNotice, "Install ok for installer ", path);
        else if (silent && RunInstaller(component.localPath, false))
            CLog::Log(kCatInstall, kLogNotice,
                      "Install firstly failed with silent install then succeed for installer ", path);
        else
        {
            status = kStatusInstallError;
            errorText += "\nInstall failed " + path + "\n";
            CLog::Log(kCatInstall, kLogError, "Error during install of ", path);
            return false;
        }
        component.status = kStatusInstallComplete;
        status = kStatusInstallInProgress;
        return true;
    }
    catch (const fs::filesystem_error& e)
    {
        CLog::Log(kCatInstall, kLogError, "Failed to run installer: ", e.what());
        errorText = "Failed to run installer " + path + " " + e.what() + "\n";
        status = kStatusInstallError;
        return false;
    }
}

bool Installer::Unzip(const fs::path& zipPath)
{
    std::string zipName = zipPath.string();
    for (char& c : zipName)
        if (c == '\\')
            c = '/';
    const fs::path destination = unzipFolder.empty() ? fs::path(zipName).parent_path() : fs::path(unzipFolder);
    try
    {
        // 1. Every entry name is checked before anything is written.
        std::vector<const Poco::Zip::ZipFileInfo*> entries;
        std::ifstream listing(zipName, std::ios::binary);
        if (!listing)
            return false;
        Poco::Zip::ZipArchive archive(listing);
        for (auto it = archive.fileInfoBegin(); it != archive.fileInfoEnd(); ++it)
        {
            if (!IsSafeEntryName(it->second.getFileName()))
            {
                CLog::Log(kCatInstall, kLogError, "Refused zip entry ", it->second.getFileName(), " in ", zipName);
                return false;
            }
            entries.push_back(&it->second);
        }
        for (auto it = archive.headerBegin(); it != archive.headerEnd(); ++it)
            if (!IsSafeEntryName(it->second.getFileName()))
            {
                CLog::Log(kCatInstall, kLogError, "Refused zip entry ", it->second.getFileName(), " in ", zipName);
                return false;
            }
        if (!UnpackedSizeWithinLimit(listing, archive, zipName, kCatInstall))
            return false;

        // 2. The whole archive unpacks into a staging folder beside the
        // destination, and every file is checked against its size and CRC.
        fs::create_directories(destination);
        StagingFolder staging(destination);
        if (staging.path.empty())
            return false;
        {
            std::ifstream in(zipName, std::ios::binary);
            Poco::Zip::Decompress decompress(in, Poco::Path(staging.path.string() + "/"));
            DecompressErrors errors;
            decompress.EError += Poco::delegate(&errors, &DecompressErrors::OnError);
            decompress.decompressAllFiles();
            decompress.EError -= Poco::delegate(&errors, &DecompressErrors::OnError);
            if (errors.count > 0)
                return false;
        }
        std::vector<fs::path> files;
        for (const auto* info : entries)
        {
            if (info->isDirectory())
                continue;
            const fs::path staged = staging.path / info->getFileName();
            if (!fs::is_regular_file(staged))
                return false;
            uint64_t size = 0;
            if (FileCrc32(staged, size) != info->getCRC() || size != info->getUncompressedSize())
            {
                CLog::Log(kCatInstall, kLogError, "Unzip check failed for ", info->getFileName());
                return false;
            }
            files.emplace_back(info->getFileName());
        }

        // 3. Switch: each staged file replaces its target, the replaced file
        // set aside until every move has succeeded; put back on a failure.
        const fs::path asideRoot = staging.path / ".replaced";
        struct Move
        {
            fs::path target;
            fs::path aside; // empty: nothing was replaced
        };
        std::vector<Move> done;
        std::vector<fs::path> madeFolders;
        auto rollBack = [&] {
            boost::system::error_code ec;
            for (auto it = done.rbegin(); it != done.rend(); ++it)
            {
                fs::remove(it->target, ec);
                if (!it->aside.empty())
                    fs::rename(it->aside, it->target, ec);
            }
            for (auto it = madeFolders.rbegin(); it != madeFolders.rend(); ++it)
                fs::remove(*it, ec);
        };
        try
        {
            std::size_t n = 0;
            for (const auto& rel : files)
            {
                const fs::path target = destination / rel;
                std::vector<fs::path> missing;
                for (fs::path p = target.parent_path(); p != destination && !fs::exists(p); p = p.parent_path())
                    missing.push_back(p);
                for (auto it = missing.rbegin(); it != missing.rend(); ++it)
                {
                    fs::create_directory(*it);
                    madeFolders.push_back(*it);
                }
                Move move{target, {}};
                if (fs::exists(fs::symlink_status(target)))
                {
                    if (fs::is_directory(fs::symlink_status(target)))
                        throw fs::filesystem_error("a folder stands where a file goes", target,
                                                   boost::system::errc::make_error_code(
                                                       boost::system::errc::is_a_directory));
                    move.aside = asideRoot / std::to_string(n++);
                    fs::create_directories(asideRoot);
                    fs::rename(target, move.aside);
                    done.push_back(move);
                    fs::rename(staging.path / rel, target);
                }
                else
                {
                    fs::rename(staging.path / rel, target);
                    done.push_back(move);
                }
            }
        }
        catch (const fs::filesystem_error& e)
        {
            CLog::Log(kCatInstall, kLogError, "Unzip into ", destination.string(), " failed: ", e.what());
            rollBack();
            return false;
        }
        return true;
    }
    catch (const std::exception& e)
    {
        CLog::Log(kCatInstall, kLogError, "Unzip failed for ", zipName, ": ", e.what());
        return false;
    }
}

} // namespace Korvane::UpdateManager
