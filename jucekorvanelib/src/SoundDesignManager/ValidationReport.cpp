/*
 * Turns the controller's errors and warnings into comma-separated text. The dialog function only
 * obtains a path and passes it on; the export opens the file, copies both lists under the lock and
 * formats from the copies, so the lock is free again during the slow writing. Each issue becomes
 * one line, built cell by cell through CsvCell.
 */
#include "jucekorvanelib/SoundDesignManager/ValidationReport.h"

#include <algorithm>
#include <fstream>
#include <mutex>

#include <juce_gui_basics/juce_gui_basics.h>

#include "jucekorvanelib/Preset/ProductTable.h"
#include "jucekorvanelib/SoundDesignManager/SoundDesignerModeController.h"

namespace Korvane::JuceKorvaneLib::SoundDesignManager {

namespace {

std::string WithoutCommas(std::string text)
{
    // std::remove only shifts the kept characters forward, and erase then cuts off the leftover
    // tail. "a,b,c" becomes "abc".
    text.erase(std::remove(text.begin(), text.end(), ','), text.end());
    return text;
}

std::string InstrumentName(int32_t id)
{
    const auto& table = ProductTable();
    // The sign is tested before the cast, since a negative id would turn into a huge index. An id
    // outside the table gives an empty cell.
    if (id < 0 || static_cast<size_t>(id) >= table.size())
        return {};
    return table[static_cast<size_t>(id)].name;
}

void WriteSection(std::ostream& os, const PresetIssueList& list)
{
    for (const auto& [code, issues] : list.mIssues)
        for (const PresetIssue& issue : issues)
            os << ValidationReportLine(issue, code);
    // Written even for an empty list, so a blank line parts errors from warnings in every report.
    os << "\n";
}

}  // namespace

std::string CsvCell(const std::string& text)
{
    if (text.find_first_of(",\"") == std::string::npos)
        return text;
    std::string out = "\"";
    for (const char c : text)
    {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

std::string ValidationReportLine(const PresetIssue& issue, int code)
{
    const PresetDataId& id = issue.mPreset.mId;
    // A code outside the title table gives an empty title, not a read past its end.
    const char* title = code >= 0 && code < kPresetIssueCodeCount ? PresetIssueTitles[static_cast<size_t>(code)] : "";
    std::string line = CsvCell(id.mName) + "," + CsvCell(id.mSoundDesigner) + "," + CsvCell(id.mPack) + "," +
                       CsvCell(InstrumentName(id.mInstrumentId)) + "," + CsvCell(id.mType) + "," +
                       CsvCell(WithoutCommas(id.mComment)) + "," + CsvCell(WithoutCommas(title)) + "," +
                       CsvCell(WithoutCommas(issue.mText));
    // Each group is appended without its name: the values Bright and Warm add ", Bright, Warm".
    // These columns come last, so their varying number shifts no other column.
    for (const auto& [group, values] : id.mCharacteristics)
    {
        (void)group;
        line += ", ";
        for (size_t i = 0; i < values.size(); ++i)
            line += (i > 0 ? ", " : "") + CsvCell(values[i]);
    }
    return line + "\n";
}

void WriteValidationReport(std::ostream& os, const std::string& packName, const PresetIssueList& errors,
                           const PresetIssueList& warnings, const std::tm& when)
{
    char date[128] = {};
    std::strftime(date, sizeof(date), "%c", &when);
    os << "Validation of bank " << packName << " on " << date << "\n";
    os << "\n";
    os << "Preset,Designer,Bank,Instrument,Type,Comment,Error Type,Error Message,Styles\n";
    WriteSection(os, errors);
    WriteSection(os, warnings);
}

bool ExportValidationReport(SoundDesignerModeController& controller, const std::string& path)
{
    std::ofstream os(path, std::ios::out | std::ios::trunc);
    if (!os)
        return false;
    const std::time_t now = std::time(nullptr);
    std::tm when{};
    // localtime_r fills the caller's own struct, where localtime would share one static buffer
    // between threads.
    localtime_r(&now, &when);
    PresetIssueList errors;
    PresetIssueList warnings;
    {
        const std::lock_guard<std::mutex> lock(controller.mMutex);
        errors = controller.mErrors;
        warnings = controller.mWarnings;
    }
    WriteValidationReport(os, controller.mSelectedPack, errors, warnings, when);
    return true;
}

void ExportValidationReportWithDialog(SoundDesignerModeController& controller)
{
    // The true given to browseForFileToSave makes the dialog ask before an existing file is
    // replaced, which matters because the export truncates the file on opening.
    juce::FileChooser chooser("Export validation results", juce::File(), "*.csv", true);
    if (!chooser.browseForFileToSave(true))
        return;
    ExportValidationReport(controller, chooser.getResult().getFullPathName().toStdString());
}

}  // namespace Korvane::JuceKorvaneLib::SoundDesignManager
