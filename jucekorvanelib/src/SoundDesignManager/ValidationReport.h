#pragma once
// The validation report: the issues of the last validation run as a
// comma-separated text that pack authors open in a spreadsheet, one line per
// issue, errors first, then warnings.
#include <ctime>
#include <ostream>
#include <string>

#include "jucekorvanelib/Preset/PresetIssueList.h"

namespace Korvane::JuceKorvaneLib::SoundDesignManager {

class SoundDesignerModeController;

// A cell as written: quoted (inner double quotes doubled) when it holds a
// comma or a double quote, else as it is.
std::string CsvCell(const std::string& text);
// One issue line (with its line break) under the error type `code`.
std::string ValidationReportLine(const PresetIssue& issue, int code);
// The whole report of the two lists, titled with the pack name and the time.
void WriteValidationReport(std::ostream& os, const std::string& packName, const PresetIssueList& errors,
                           const PresetIssueList& warnings, const std::tm& when);
// Writes the controller's report to `path`; false when the file cannot be
// opened. The lists are copied under the controller's lock, so a running
// validation does not change them while they are written.
bool ExportValidationReport(SoundDesignerModeController& controller, const std::string& path);
// Asks for the file ("Export validation results", *.csv) and writes the
// report; silent when the user cancels or the file cannot be written.
void ExportValidationReportWithDialog(SoundDesignerModeController& controller);

}  // namespace Korvane::JuceKorvaneLib::SoundDesignManager
