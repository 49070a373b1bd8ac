#pragma once
// The report of one firmware update: "update_report.log" in the report
// folder, the controller's header followed by every log line written while
// the update runs. A failed update's report is archived as
// "update_fail_report_<local %d-%m-%Y_%H%M%S>.log"; at most 20 archives stay.
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

#include "basictools/Log.h"

namespace Korvane::Brindle {

inline constexpr const char* kReportFolderName = "update_reports";
inline constexpr const char* kReportFileName = "update_report.log";
inline constexpr const char* kArchivePrefix = "update_fail_report_";
inline constexpr size_t kMaxArchivedReports = 20;

class UpdateReportOutput : public CLog::Output
{
public:
    // Opens folder/update_report.log, truncated.
    explicit UpdateReportOutput(const std::filesystem::path& folder);
    ~UpdateReportOutput() override;

    // One line, whole: writers from several threads never interleave.
    void OnNewLine(const std::string& line) override;
    void Write(const std::string& text) { OnNewLine(text); }
    void Close();

    const std::filesystem::path& GetPath() const { return mPath; }
    bool IsOpen() const;

private:
    std::filesystem::path mPath;
    mutable std::mutex mMutex;
    std::ofstream mStream;
};

// Closes the report's stream, moves its file to the archive name of the
// current local time and prunes the archives.
void ArchiveReport(UpdateReportOutput& report);
// Archive name of a report made at local time t.
std::string ArchiveName(std::time_t t);
// Deletes the oldest archives (by name) beyond the limit.
void PruneArchivedReports(const std::filesystem::path& folder, size_t keep = kMaxArchivedReports);

} // namespace Korvane::Brindle
