#include "fwupdate/UpdateReport.h"

#include <algorithm>
#include <ctime>
#include <vector>

namespace fs = std::filesystem;

namespace Korvane::Brindle {

namespace {
constexpr const char* kReportCategory = "usb.update";
}

UpdateReportOutput::UpdateReportOutput(const fs::path& folder)
    : mPath(folder / kReportFileName), mStream(mPath, std::ios::binary | std::ios::trunc)
{
}

UpdateReportOutput::~UpdateReportOutput() { Close(); }

bool UpdateReportOutput::IsOpen() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mStream.is_open();
}

void UpdateReportOutput::OnNewLine(const std::string& line)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (!mStream.is_open())
        return;
    mStream << line;
    mStream.flush();
}

void UpdateReportOutput::Close()
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (mStream.is_open())
        mStream.close();
}

std::string ArchiveName(std::time_t t)
{
    std::tm local{};
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%d-%m-%Y_%H%M%S", &local);
    return std::string(kArchivePrefix) + text + ".log";
}

void ArchiveReport(UpdateReportOutput& report)
{
    report.Close();
    const fs::path& path = report.GetPath();
    const fs::path folder = path.parent_path();
    const fs::path archive = folder / ArchiveName(std::time(nullptr));
    std::error_code ec;
    fs::rename(path, archive, ec);
    if (ec)
    {
        // Across volumes: copy, then remove.
        std::error_code copyError;
        fs::copy_file(path, archive, fs::copy_options::overwrite_existing, copyError);
        if (!copyError)
            fs::remove(path, copyError);
        if (copyError)
            CLog::Log(kReportCategory, kLogWarning, "Can't archive update report: ", copyError.message());
    }
    PruneArchivedReports(folder);
}

void PruneArchivedReports(const fs::path& folder, size_t keep)
{
    std::vector<fs::path> archives;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    {
        const std::string name = it->path().filename().string();
        const size_t log = name.find(".log");
        if (it->is_regular_file() && name.rfind(kArchivePrefix, 0) == 0 && log != std::string::npos &&
            log + 4 == name.size())
            archives.push_back(it->path());
    }
    if (ec)
    {
        CLog::Log(kReportCategory, kLogWarning, "Error scanning report directory: ", ec.message());
        return;
    }
    if (archives.size() <= keep)
        return;
    std::sort(archives.begin(), archives.end());
    for (size_t i = 0; i + keep < archives.size(); ++i)
    {
        std::error_code removeError;
        if (!fs::remove(archives[i], removeError) || removeError)
            CLog::Log(kReportCategory, kLogWarning, "Failed to delete old report: ", removeError.message());
    }
}

} // namespace Korvane::Brindle
