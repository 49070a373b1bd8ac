#pragma once
// The firmware update's bounded file reader: what it reads of a package
// (description, signature) and its settings file is never read past a cap.
#include <cstddef>
#include <filesystem>
#include <string>

namespace Korvane::FwUpdate {

// How a bounded read ended.
enum class ReadOutcome
{
    kRead,
    kMissing,   // absent, or cannot be opened
    kTooLarge,  // above the cap, declared or found while reading
};

// The whole file into text when it holds at most cap bytes; text is empty
// unless kRead. A file whose size is above the cap is not read at all.
ReadOutcome ReadFileBounded(const std::filesystem::path& path, std::size_t cap, std::string& text);

} // namespace Korvane::FwUpdate
