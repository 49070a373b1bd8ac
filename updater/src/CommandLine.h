#pragma once
// The updater's command line, the relaunch command it carries after "--",
// and the settings file beside the program.
#include <map>
#include <string>
#include <vector>

#include "updatemanager/Constants.h"
#include "updatemanager/ServiceSettings.h"

namespace Korvane::Updater {

inline constexpr const char* kDisableAutoUpdateArgument = UpdateManager::kDisableAutoUpdateOption;
inline constexpr const char* kUsageLine =
    "Usage: updater --product-sku SKU [--server URL] [--affinity AFFINITY] [-- RELAUNCH_ARG [RELAUNCH_ARG ...]]";
inline constexpr const char* kExampleLine =
    "Example: updater --product-sku myproduct --affinity staging -- \"/Application/Korvane/My Product.app\" "
    "myarg1 myarg2";

struct CommandLine
{
    bool ok = false;
    std::string sku;
    std::string server;
    std::string affinity;
    // The command after "--", each argument as given: element 0 is the
    // program to start, by full path.
    std::vector<std::string> relaunch;
};

// Reads the arguments after the program's own path. Options are taken
// whole and case-sensitive; the argument after an option is its value,
// whatever it is; any other argument is skipped; everything after "--"
// belongs to the relaunch command. Wrong when an option lacks its value or
// the SKU is empty.
//
// The usage as printed, one line each: kUsageLine, kExampleLine.
std::string UsageText();
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// The relaunch command as the log shows it: each argument in double quotes.
std::string QuotedForLog(const std::vector<std::string>& args);

// The relaunch command at the end: after a failed update the caller is
// started with "--disable-auto-update" after its own arguments.
std::vector<std::string> FinalRelaunch(const std::vector<std::string>& relaunch, bool updateSucceeded);

// The settings file beside the program ("updater.settings", see
// updatemanager/ServiceSettings.h).
using Settings = UpdateManager::ServiceSettings;
inline constexpr const char* kSettingsFileName = UpdateManager::kServiceSettingsFileName;
inline Settings ReadSettings(const std::string& path) { return UpdateManager::ReadServiceSettings(path); }
// The folder of the running program.
std::string ProgramFolder();
// X errors go to standard error instead of ending the program.
void ReportXErrorsInsteadOfExiting();
// Empty when the toolkit has an X display for the window; otherwise why it
// has none, as one line for standard error. Opens the toolkit's display on
// the first call (message thread only).
std::string WhyNoDisplay();

} // namespace Korvane::Updater
