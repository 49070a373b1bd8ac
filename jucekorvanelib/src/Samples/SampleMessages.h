#pragma once
// The log lines of the factory-sample work of the bank imports, and the file
// search that finds a user sample in the factory samples folders. Each line
// is only formatted when its category is enabled at its level.
#include <filesystem>
#include <string>
#include <string_view>

namespace Korvane::JuceKorvaneLib {

void LogSampleCopyFailed(std::string_view category, const std::string& source, const std::string& destination,
                         const std::string& error);
void LogSampleCopied(std::string_view category, const std::string& sample, const std::string& preset,
                     const std::string& component, const std::string& samplesFolder);
void LogUserSampleFound(std::string_view category, const std::string& preset, const std::string& oldPath,
                        const std::string& newPath);
void LogNoSamplesManager(std::string_view category, const std::string& productName);

// From `position` on, the first entry whose file name equals the file name
// of `name` (searching sub-folders), or `end`.
std::filesystem::recursive_directory_iterator FindFileInTree(std::filesystem::recursive_directory_iterator position,
                                                             const std::filesystem::recursive_directory_iterator& end,
                                                             const std::filesystem::path& name);

}  // namespace Korvane::JuceKorvaneLib
